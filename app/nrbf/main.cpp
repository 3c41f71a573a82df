// tumblet-nrbf: shows message payloads as JSON graphs and builds payloads from them.
//
//   tumblet-nrbf decode FILE|- [--hex]   payload bytes -> graph JSON on standard output
//   tumblet-nrbf encode FILE|- [--hex]   graph JSON (or a vector file holding "graph") -> payload bytes
//   tumblet-nrbf frame  FILE|- [--hex]   captured frame stream -> one JSON line per record
//
// With --hex the bytes are read (decode, frame) or written (encode) as hex text. Errors go to
// standard error with the byte offset and what was expected there; the exit status is then 1.

#include "engine/net/codec/FrameCodec.h"
#include "engine/net/nrbf/GraphJson.h"
#include "engine/net/nrbf/NrbfReader.h"
#include "engine/net/nrbf/NrbfWriter.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace tumblet::net;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the whole input into memory, since the commands need all the bytes before they can start.
// "-" stands for standard input, read to its end.
std::string readAll(const std::string& path) {
    if (path == "-") {
        std::ostringstream s;
        s << std::cin.rdbuf();
        return s.str();
    }
    // Binary mode keeps the payload bytes as they are on platforms that would otherwise translate
    // line endings.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(fmt::format("{}: cannot open the file", path));
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bytes fromHex(const std::string& text) {
    Bytes out;
    // Holds the first digit of a pair until its partner comes; -1 means no digit is waiting.
    int high = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // White space is skipped even inside a pair, so wrapped or spaced dumps read the same. The
        // cast matters because std::isspace is undefined for negative char values.
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else throw std::runtime_error(fmt::format("hex text, character {}: expected a hex digit, found '{}'", i, c));
        if (high < 0) {
            high = v;
        } else {
            // For "4f", high is 4 and v is 15, which gives 4 * 16 + 15 = 79.
            out.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    if (high >= 0) throw std::runtime_error("hex text: expected an even number of hex digits");
    return out;
}

Bytes input(const std::string& path, bool hex) {
    const std::string raw = readAll(path);
    return hex ? fromHex(raw) : Bytes(raw.begin(), raw.end());
}

nrbf::ReadOptions inspector() {
    nrbf::ReadOptions o;
    o.allowMethodCall = true;
    return o;
}

int decode(const std::string& path, bool hex) {
    const Bytes bytes = input(path, hex);
    // The graph is read and converted in full before anything is printed, so a bad payload leaves
    // standard output empty.
    std::cout << nrbf::graphToJson(nrbf::readGraph(bytes, inspector())).dump(1) << '\n';
    return 0;
}

int encode(const std::string& path, bool hex) {
    const std::string text = readAll(path);
    nlohmann::ordered_json j;
    try {
        j = nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw std::runtime_error(fmt::format("JSON, byte {}: {}", e.byte, e.what()));
    }
    // Unwraps a vector file. Any top-level object with a "graph" key is treated as one, and its
    // other keys are ignored.
    if (j.contains("graph")) j = j.at("graph");
    const Bytes bytes = nrbf::writeGraph(nrbf::graphFromJson(j));
    // The result is dropped: only the exception counts, and it comes before any byte is written.
    nrbf::readGraph(bytes, inspector());  // what we write must read back
    if (hex) {
        // The newline that ends the hex text is skipped by fromHex, so this output can go straight
        // back into decode --hex.
        for (std::uint8_t b : bytes) std::cout << fmt::format("{:02x}", b);
        std::cout << '\n';
    } else {
        std::cout.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}

int frame(const std::string& path, bool hex) {
    const Bytes bytes = input(path, hex);
    ByteList cache;
    cache.append(bytes);
    // Where the current frame starts in the whole stream. The cache shrinks as frames are taken
    // off it, so the position has to be counted separately.
    std::size_t offset = 0;
    for (;;) {
        std::optional<Bytes> body;
        try {
            body = decodeFrame(cache);
        } catch (const FrameError& e) { throw nrbf::NrbfError(offset, e.what()); }
        if (!body) break;
        // The fixed head is one type byte plus two 4-byte integers, 1 + 4 + 4 = 9; the copies
        // below rely on this check.
        if (body->size() < 9)
            throw nrbf::NrbfError(offset, fmt::format("expected a frame body of at least 9 bytes, found {}", body->size()));
        nlohmann::ordered_json record;
        record["offset"] = offset;
        record["type"] = (*body)[0];
        std::int32_t are, command;
        std::memcpy(&are, body->data() + 1, 4);
        std::memcpy(&command, body->data() + 5, 4);
        record["are"] = are;
        record["command"] = command;
        if (body->size() > 9) {
            try {
                record["payload"] = nrbf::graphToJson(nrbf::readGraph(std::span(*body).subspan(9), inspector()));
            } catch (const nrbf::NrbfError& e) {
                // Turns a payload offset into a stream offset: 4 length bytes and 9 head bytes
                // come first, so an error at payload byte 5 of a frame starting at 20 is reported
                // at 38. Only the message text after its first ": " is kept.
                throw nrbf::NrbfError(offset + 13 + e.offset(),
                                      std::string(e.what()).substr(std::string(e.what()).find(": ") + 2));
            }
        } else {
            record["payload"] = nullptr;
        }
        // Records are printed as they are decoded, so those before a broken frame still appear.
        std::cout << record.dump() << '\n';
        // The length prefix is not part of the body: a 20-byte body moves the offset by 24.
        offset += 4 + body->size();
    }
    // Bytes left once no further frame comes out mean the capture ends mid-frame. With 34 bytes
    // left and a stated length of 50, the error says 50 expected, 30 found. Empty input passes
    // with no output.
    if (!cache.empty()) {
        std::int32_t length = 0;
        if (cache.size() >= 4) std::memcpy(&length, cache.data(), 4);
        throw nrbf::NrbfError(offset, cache.size() < 4
                                          ? fmt::format("expected a 4-byte frame length, found {} bytes", cache.size())
                                          : fmt::format("expected a frame body of {} bytes, found {}", length, cache.size() - 4));
    }
    return 0;
}

void usage() { std::fputs("usage: tumblet-nrbf decode|encode|frame FILE|- [--hex]\n", stderr); }

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool hex = false;
    // Removes --hex wherever it stands and notes it in the same pass, so only the command and path
    // remain to be counted.
    std::erase_if(args, [&](const std::string& a) { return a == "--hex" ? (hex = true) : false; });
    if (args.empty() || args.size() > 2 || args[0] == "--help" || args[0] == "-h") {
        usage();
        // No arguments gives 2, a plain -h or --help gives 0, and a command with too many
        // arguments gives 2.
        return args.empty() || args[0].starts_with("-h") || args[0] == "--help" ? (args.empty() ? 2 : 0) : 2;
    }
    const std::string path = args.size() == 2 ? args[1] : "-";
    try {
        if (args[0] == "decode") return decode(path, hex);
        if (args[0] == "encode") return encode(path, hex);
        if (args[0] == "frame") return frame(path, hex);
        usage();
        return 2;
    } catch (const std::exception& e) {
        // Failures from all three commands end up here, which keeps status 1 for bad input and 2
        // for bad usage.
        std::fprintf(stderr, "tumblet-nrbf: %s\n", e.what());
        return 1;
    }
}
