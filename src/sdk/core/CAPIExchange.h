#pragma once
#include <cstdint>
#include <string>

namespace vornAPI {

// The record of one SDK call: inputs from the public function, pointers to the
// caller's result slots (not owned), and what the jobs leave behind.
class CAPIExchange {
public:
    explicit CAPIExchange(std::uint32_t function) : func(function) {}
    ~CAPIExchange();
    CAPIExchange(const CAPIExchange&) = delete;
    CAPIExchange& operator=(const CAPIExchange&) = delete;

    std::uint8_t byteValue = 0;
    std::uint32_t index = 0;
    std::uint64_t hInst = 0;
    std::uint8_t transferByte1 = 0;
    std::uint8_t transferByte2 = 0;
    std::uint8_t transferByte3 = 0;
    std::int64_t value = 0;
    std::uint8_t* transferBuffer = nullptr;
    std::uint32_t transferLength = 0;
    std::uint8_t* outByte = nullptr;
    std::uint64_t* outData = nullptr;
    char* outText = nullptr;          // at least 255 bytes
    std::string message;
    std::uint32_t status = 0;
    std::uint8_t* outValue = nullptr;
    std::uint8_t byteValue2 = 0;
    std::uint64_t value2 = 0;          // for function 2021 the address of a 16-bit result
    std::uint8_t setBytes[3] = {0, 0, 0};
    std::uint8_t* outTriple[3] = {nullptr, nullptr, nullptr};
    float* outFloat = nullptr;
    std::uint32_t func = 0;
};

// Largest text an SDK text result holds; the buffer has one more byte for the NUL.
inline constexpr std::size_t kMaxTextLength = 254;

// Copies at most kMaxTextLength characters of text and a terminating zero into
// buffer; does nothing when buffer is null.
void CopyText(char* buffer, const std::string& text);

// Stores a text result of the call (into outText, when the caller gave one).
inline void StoreText(CAPIExchange* exchange, const std::string& text) {
    CopyText(exchange->outText, text);
}

}  // namespace vornAPI
