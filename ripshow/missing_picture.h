#pragma once

#include <optional>
#include <string>

// What ripshow adds on standard error after "Error: NAME does not exist.", whose line stays as
// the viewer writes it.
namespace ripshow {

// The line (without the program name) for a picture argument that named no file, or nothing:
// for an argument that begins with "--", that the options come after the picture name; for a
// bare name, the folders it was looked for in, as Linux paths. program_dir is the folder of
// the running program and installed_data_dir the data folder of an installed copy, both in the
// forms the viewer searched them in ("\" or "/" separators); an empty installed_data_dir was
// not searched. Pure.
std::optional<std::string> MissingPictureHint(const std::string& argument,
                                              const std::string& program_dir,
                                              const std::string& installed_data_dir);

} // namespace ripshow
