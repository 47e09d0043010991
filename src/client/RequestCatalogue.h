#pragma once
// What the daemon answers, per subject and verb: the one table behind both
// `ulmarctl --help` and `ulmarctl status`.

#include <span>
#include <string>

#include "protocol/CommandWords.h"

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

// The command word of a code ("" for an unknown code).
std::string commandWord(vornServer::mqCmdType cmd);
// "subject/verb" of an action ("" for an unknown action).
std::string actionPrefix(vornServer::mqActionType action);
// "subject/verb/word", plus "/option" when one is given.
std::string requestText(vornServer::mqActionType action, vornServer::mqCmdType cmd,
                        const std::string& option = "");

}  // namespace vornClient
