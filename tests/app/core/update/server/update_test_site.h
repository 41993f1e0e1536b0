#pragma once
// The update server's side of the update check, as the tests need it: the scrambled
// reply for each scenario, the archive, the release notes, a redirect, stalls and a
// slow trickle.
// Every request is logged (method, target, user agent).

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "loopback_http_server.h"

namespace testserver {

struct SiteConfig {
    std::string base;          // scheme://127.0.0.1:port of this server
    uint16_t foreignPort = 0;  // a listener that must never be contacted
    uint64_t zipSize = 200000;
};

class UpdateTestSite {
  public:
    explicit UpdateTestSite(SiteConfig config) : m_config(std::move(config)) {}

    void Handle(const Request& request, Response& response);
    void SetScenario(const std::string& scenario);
    std::string Scenario();
    std::vector<std::string> Log();
    void SetBase(const std::string& base);

  private:
    std::string Reply(const std::string& target);
    void ServeZip(const Request& request, Response& response, uint64_t stallAfter,
                  uint64_t trickleAfter);

    std::mutex m_mutex;
    SiteConfig m_config;
    std::string m_scenario = "good";
    std::vector<std::string> m_log;
};

}  // namespace testserver
