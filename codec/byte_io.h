// Little-endian numbers in a byte vector, and read back from a span with bounds checked.
#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <vector>

class ByteWriter {
public:
    explicit ByteWriter(std::vector<std::uint8_t>& out) : Out(out) {}

    void Put(std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            Out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    void PutDouble(double value) { Put(std::bit_cast<std::uint64_t>(value), 8); }

private:
    std::vector<std::uint8_t>& Out;
};

// Reads forward; Get and GetDouble return false, and read nothing, past the end.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> in) : In(in) {}

    bool Get(int bytes, std::uint64_t& value) {
        if (In.size() - At < static_cast<std::size_t>(bytes)) return false;
        value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = value << 8 | In[At + static_cast<std::size_t>(i)];
        At += static_cast<std::size_t>(bytes);
        return true;
    }
    bool GetDouble(double& value) {
        std::uint64_t bits = 0;
        if (!Get(8, bits)) return false;
        value = std::bit_cast<double>(bits);
        return true;
    }

    std::size_t Position() const { return At; }
    std::size_t Left() const { return In.size() - At; }

private:
    std::span<const std::uint8_t> In;
    std::size_t At = 0;
};
