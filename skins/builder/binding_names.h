// The names a skin's keys may read and write: the panel's binding table, in
// its order, and the grammar of input and output names.
#pragma once

#include <string>

namespace vistrel::skinart {

// True when `name` (suffix included) is an entry of the binding table.
bool Is_Binding_Name(const std::string& name);
// Number of entries of the table (names bound twice count twice).
int Binding_Name_Count();

// True for the constant form of an input name: decimal digits, "#C" and one
// more letter, such as "16#CS".
bool Is_Constant_Name(const std::string& name);

// Checks one input (or output) name of a key. Empty names are allowed (the
// key then reads or writes nothing). On failure `error` says why.
bool Check_Io_Name(const std::string& name, bool input, std::string& error);

}  // namespace vistrel::skinart
