// Path variables: placeholders in the configuration files replaced by their values once, at
// start-up, by plain byte substitution.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "core/config_names.h"
#include "core/text.h"

namespace qvx {

inline constexpr std::string_view kResourceReferencePrefix = config_names::kResourceReferencePrefix;
// The separator behind each file of the uninstaller's data resource.
inline constexpr std::string_view kUninstallDataSeparator = "#！★！#";

struct Variable {
  Text name;   // the placeholder exactly as searched, usually %Name%
  Text value;  // already resolved for the built-in names
};

// The four files that receive the substitution, in their order: data.ini, QVXREG.db,
// QVXDLL_s.ini, GUItext.ini.
using SubstitutedFiles = std::array<Bytes, 4>;

// Replaces every variable, in order, in each file (later variables see what earlier ones
// inserted). A value that starts with "#资源数据_" is a resource reference: it is replaced like
// any value first, and afterwards every occurrence of the reference text is replaced by the
// var_data.ini record of that name; those record bytes are not searched again.
void substitute_variables(SubstitutedFiles& files, const std::vector<Variable>& variables,
                          std::string_view var_data);

// The uninstaller's data resource: each file followed by the separator.
Bytes join_uninstall_data(std::string_view dll_ini, std::string_view dll_db,
                          std::string_view var_data, std::string_view variable_ini);

}  // namespace qvx
