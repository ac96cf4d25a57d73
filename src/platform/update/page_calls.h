#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/update/request_headers.h"
#include "platform/update/update_service.h"

namespace vellumark::platform::update {

// The page's side of the updater's commands: what their arguments and answers look like.

// "plugin:updater|check" {headers?: [[name, value], ...]}: absent or null is no header.
std::expected<RequestHeaders, std::string> check_call_headers(const nlohmann::json& args);

// The answer of a check that found `update`, kept under `rid`:
// {rid, currentVersion, version, date, body (text or null)}.
nlohmann::json found_update_answer(const FoundUpdate& update, std::uint64_t rid);

// {rid} of "plugin:updater|download_and_install" and "plugin:resources|close".
std::optional<std::uint64_t> call_rid(const nlohmann::json& args);

}  // namespace vellumark::platform::update
