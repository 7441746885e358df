#pragma once

namespace orvak {
struct HubInstallationContents;
}  // namespace orvak

namespace orvak::pager {

/// The installed packages, headed by the system's own upgrade.
void FillInstallationContents(HubInstallationContents& record);

}  // namespace orvak::pager
