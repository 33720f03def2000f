// A step of the build: checks one context's host table (context/hosts.hpp, with the hosted address
// the build wrote for it) against the program's own URL parser. Any disagreement fails the build,
// one line per problem, each naming the hosted address or the entry.
#include <cstdio>

#include "context/host_tools/host_rules.hpp"
#include "context/hosts.hpp"

int main() {
  namespace context = vex::context;
  const auto problems = context::host_tools::host_table_problems({
      .hosted_url = context::hosted_url,
      .hosted_host = context::hosted_host,
      .exact_hosts = context::exact_hosts,
      .domain_suffixes = context::domain_suffixes,
      .remote_origin_hosts = context::remote_origin_hosts,
  });
  for (const auto& problem : problems) std::fprintf(stderr, "error: %s\n", problem.c_str());
  return problems.empty() ? 0 : 1;
}
