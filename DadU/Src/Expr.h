// The DadU expression compiler: reads one expression from the lexer and emits its code
// in the same pass, with no tree in between. Every operand is a value record (Vars.h)
// that says where the value is now; an operator folds two constants, or emits its
// instruction and leaves the result in the left operand's record.
//
// Levels, from the loosest: 1 assignments (right to left), 2 "?:" (no nesting without
// parentheses), 3 "||", 4 "&&", 5 "|", 6 "^", 7 "&", 8 "==" "!=", 9 "<" "<=" ">" ">=",
// 10 "<<" ">>", 11 "+" "-", 12 "*" "/" "%", 13 unary operators, casts, sizeof, typeof,
// 14 postfix operators, 15 primaries. Every binary level but the additive one reads its
// right operand at its own level, so 8 / 4 / 2 is 8 / (4 / 2); scripts rely on it.
//
// Calls, member calls, constructor expressions and operator member functions are
// refused with a compile error here; they come with the call compiler.
#pragma once

#include "DadU/Src/Symbols.h"

// Reads an expression of the level into value. need 1: an expression must be there;
// need 0: none may be (returns 0, nothing consumed) and the value is not used. The
// current lexeme is the expression's first on entry and the one after it on return.
int sciReadSubExp(int level, scValue* value, int need);

// A level-1 expression, then "," and another as often as they come (the last one's
// value stays), ending at one of ; ) , ] : } which stays current. Returns 0 only when
// need is 0 and there is no expression.
int sciReadExpression(scValue* value, int need);

// A condition as an int that is 0 exactly when the value is: a floating value compared
// with 0.0, a fixed one taken as its raw word, constants folded the same way. Conditions
// of ?:, || and && and of the statements go through it.
void sciConditionToInt(scValue* value);

// Lookahead for a type: after "(" (a cast: type and abstract declarator), at a name (a
// constructor expression: a type specifier only), and inside parentheses followed by
// ")" (typeof). Null with the lexer back where it was when no type is there.
scSymbolEntry* sciTryCastType();
scSymbolEntry* sciTryConstructorType();
scSymbolEntry* sciTryTypeInParens();
