/*
 * Hands the box UTF-8 copies of both texts, a null counting as empty, and logs the untouched
 * originals when the platform call returns false.
 */
#include "core/MessageBox.h"

#include <string>

#include "core/Cp1251.h"
#include "core/Log.h"

namespace core {

void ShowMessageBox(const char* text, const char* caption, MessageIcon icon) {
  const std::string utf8Text = Cp1251ToUtf8(text ? text : "");
  const std::string utf8Caption = Cp1251ToUtf8(caption ? caption : "");
  if (platform::ShowNativeMessageBox(utf8Text.c_str(), utf8Caption.c_str(), icon)) return;
  WriteLogParams("%s: %s", caption ? caption : "", text ? text : "");
}

}  // namespace core
