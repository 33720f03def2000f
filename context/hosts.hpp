// The hosts this application trusts, in one table: the navigation allow-list and the remote
// origins of the command allow-list are both read from here, so the two cannot drift apart.
#pragma once

#include <array>
#include <string_view>

// `hosted_url`, the hosted address (a value of the build: CMake cache variable VEXLORA_HOSTED_URL),
// and `hosted_host`, its host as our own URL parser gives it. The build writes this header with
// that parser, then checks the whole table below against it (context/host_tools): an address that
// does not parse, has no host, or whose host the table does not hold fails the build.
#include "context/hosted_address.hpp"

namespace vex::context {

// Hosts the web view may show, besides the hosted application's own.
inline constexpr std::string_view database_project_host = "kvxlrqhzpwmtdnoaebcy.supabase.co";
inline constexpr std::string_view sign_in_account_host = "accounts.google.com";
inline constexpr std::string_view payment_checkout_host = "checkout.stripe.com";
inline constexpr std::string_view payment_billing_host = "billing.stripe.com";
inline constexpr std::string_view payment_invoice_host = "invoice.stripe.com";
inline constexpr std::string_view payment_script_host = "js.stripe.com";
inline constexpr std::string_view photo_network_host = "instagram.com";
inline constexpr std::string_view photo_network_www_host = "www.instagram.com";
inline constexpr std::string_view social_network_www_host = "www.facebook.com";
inline constexpr std::string_view social_network_sdk_host = "connect.facebook.net";
inline constexpr std::string_view font_stylesheet_host = "fonts.googleapis.com";
inline constexpr std::string_view font_file_host = "fonts.gstatic.com";
inline constexpr std::string_view tag_manager_host = "www.googletagmanager.com";
inline constexpr std::string_view analytics_host = "www.google-analytics.com";

// Every project host of the hosted database and sign-in service, and every host of the sign-in
// provider.
inline constexpr std::string_view database_service_suffix = ".supabase.co";
inline constexpr std::string_view sign_in_provider_suffix = ".google.com";

// The navigation allow-list: a host matches an exact host when equal byte for byte, a suffix when
// its last bytes equal it. Lower-case ASCII, as the URL parser gives hosts of the special schemes.
inline constexpr std::array<std::string_view, 14> exact_hosts = {
    hosted_host,
    sign_in_account_host,
    payment_checkout_host,
    payment_billing_host,
    payment_invoice_host,
    payment_script_host,
    photo_network_host,
    photo_network_www_host,
    social_network_www_host,
    social_network_sdk_host,
    font_stylesheet_host,
    font_file_host,
    tag_manager_host,
    analytics_host,
};
inline constexpr std::array<std::string_view, 2> domain_suffixes = {
    database_service_suffix,
    sign_in_provider_suffix,
};

// The hosts of the six remote origins that may call bridge commands, in their fixed order; each
// origin is "https://" + host + "/*".
inline constexpr std::array<std::string_view, 6> remote_origin_hosts = {
    hosted_host,    database_project_host, font_stylesheet_host,
    font_file_host, payment_script_host,   sign_in_account_host,
};

}  // namespace vex::context
