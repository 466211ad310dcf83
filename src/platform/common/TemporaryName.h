#pragma once

#include <string>

// The name of a save's new file beside its target, "<name>.<process id>.<counter>.tmp": the
// process id tells whose save left it behind, the counter keeps one process's saves apart.
namespace Files {

std::string temporaryName(const std::string& name, unsigned long process, unsigned counter);

// The process id in file, a temporary name of a save of name; 0 when file is not one.
unsigned long temporaryOwner(const std::string& file, const std::string& name);

} // namespace Files
