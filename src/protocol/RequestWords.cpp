/*
 * Maps action and command codes back to their words by a linear search of kActionWords and
 * kCommandWords, then joins them with '/'.
 */
#include "protocol/RequestWords.h"

namespace vornServer {

const ActionWords* actionWordsOf(mqActionType action) {
    for (const ActionWords& entry : kActionWords) {
        // The first matching entry wins if a code appears twice.
        if (entry.action == action) return &entry;
    }
    return nullptr;
}

std::string commandWord(mqCmdType cmd) {
    for (const CommandWord& entry : kCommandWords) {
        if (entry.code == cmd) return entry.word;
    }
    return "";
}

std::string actionPrefix(mqActionType action) {
    const ActionWords* words = actionWordsOf(action);
    return words != nullptr ? std::string(words->subject) + "/" + words->verb : "";
}

std::string requestText(mqActionType action, mqCmdType cmd, const std::string& option) {
    // Unknown parts stay empty but keep their slashes: an unknown action with a known command
    // gives "/word", and an unknown command gives "subject/verb/".
    std::string text = actionPrefix(action) + "/" + commandWord(cmd);
    if (!option.empty()) text += "/" + option;
    return text;
}

}  // namespace vornServer
