#pragma once

#include <string_view>

// What the world's code asks of the CGI front end. Defined in server/links/cgi. Outside CGI mode they do nothing.

namespace orvak::server {

/// Sends the visitor to the hub's login page, and then back to `returnAddress` or else to this page.
void CgiLoginRedirect(std::string_view returnAddress);
/// Ends the visitor's certificate and sends it to the hub's logout, and back to `returnAddress` if there is one.
void CgiLogoutVisitor(std::string_view returnAddress);

}  // namespace orvak::server
