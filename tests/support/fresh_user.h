#pragma once

#include <string>

#include "support/temp_folder.h"

namespace orvak::test {

/// While it lives, the library runs for a user it has never seen, in an empty working folder: that of `TempFolder`.
/// The user folder will be "data/ORVAK/" and the stored values "config/orvak/stored_values".
class FreshUser : public TempFolder {
public:
    FreshUser();
    ~FreshUser();

private:
    std::string oldWorkingFolder;
    std::string oldConfigHome;
    std::string oldDataHome;
};

}  // namespace orvak::test
