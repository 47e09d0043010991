#pragma once
// From codes back to the words of a request, for everything that writes one
// (the client, event topics, log lines); the words themselves are in
// CommandWords.h.

#include <string>

#include "protocol/CommandWords.h"

namespace vornServer {

// The subject and verb of an action (nullptr for an unknown action).
const ActionWords* actionWordsOf(mqActionType action);
// The command word of a code ("" for an unknown code).
std::string commandWord(mqCmdType cmd);
// "subject/verb" of an action ("" for an unknown action).
std::string actionPrefix(mqActionType action);
// "subject/verb/word", plus "/option" when one is given.
std::string requestText(mqActionType action, mqCmdType cmd, const std::string& option = "");

}  // namespace vornServer
