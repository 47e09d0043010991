#pragma once
// What the daemon answers, per subject and verb: the one table behind both
// `ulmarctl --help` and `ulmarctl status`.

#include <span>
#include <string>

#include "protocol/RequestWords.h"

namespace vornClient {

// Where a value appears in the status overview; None: not asked there.
enum class StatusGroup { None, Identity, Power, Battery, Panel, System, Network };

struct CatalogueEntry {
    vornServer::mqActionType action;
    vornServer::mqCmdType cmd;
    const char* option;  // how the option is written in the help, "" for none
    const char* label;   // what the value is, for people
    StatusGroup group;
};

std::span<const CatalogueEntry> requestCatalogue();

// The words of a request, as the protocol writes them.
using vornServer::actionPrefix;
using vornServer::commandWord;
using vornServer::requestText;

}  // namespace vornClient
