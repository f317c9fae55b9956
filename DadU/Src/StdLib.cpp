#include "DadU/Src/StdLib.h"

void scRegister_StdLib() {}
