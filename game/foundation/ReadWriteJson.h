#pragma once
// ReadWriteJson: the JSON file store of the persistent data folder. A record type T maps to one file
// "<data folder>/<jsonName>.Json" through to_json / from_json.
//
// Writing never leaves the file missing or half-written: the new text goes to a temporary file in
// the same folder, which then takes the old one's place in one step, so at every moment the file
// holds either the old or the new record. The write itself happens on the data files' writer thread
// (DataFiles::save), so a save costs the frame no disk time; reads wait for it. A file that cannot be read as a record is logged,
// moved aside under a new name (nothing the player had is deleted), and treated as absent.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

class ReadWriteJson {
public:
    ReadWriteJson() = default;

    /// Whether the file <folder>/<jsonName>.Json exists.
    static bool HaveJson(const std::string& jsonName);

    /// Loads the record into `t`, or empties `t` when there is no (readable) file.
    template <typename T>
    static void ReadJson(const std::string& jsonName, std::unique_ptr<T>& t) {
        t.reset();
        std::optional<nlohmann::json> doc = readDocument(jsonName);
        if (!doc) return;
        try {
            auto record = std::make_unique<T>();
            from_json(*doc, *record);
            t = std::move(record);
        } catch (const std::exception& e) { setAside(jsonName, e.what()); }
    }

    /// Replaces the file with the JSON text of `t` (one line, no whitespace, no byte-order mark).
    /// Returns before the file is written; a file-system error is logged by the writer.
    template <typename T>
    static void WriteJson(const std::string& jsonName, const T& t) {
        nlohmann::ordered_json j;
        to_json(j, t);
        writeText(jsonName, j.dump());
    }

    /// `resourcePath` when `subfix` is empty, else `resourcePath` + "." + `subfix`.
    static std::string GetTextFromResourceOrHotFix(const std::string& resourcePath, const std::string& subfix = "");

    /// The full path of the file for `jsonName`.
    static std::filesystem::path pathOf(const std::string& jsonName);
    /// Decodes file bytes to UTF-8: a byte-order mark (UTF-8, UTF-16 LE/BE, UTF-32 LE/BE) selects the
    /// encoding and is dropped; without one the bytes are taken as UTF-8.
    static std::string decodeText(const std::string& bytes);

private:
    static std::optional<nlohmann::json> readDocument(const std::string& jsonName);
    static void setAside(const std::string& jsonName, const std::string& reason);
    static void writeText(const std::string& jsonName, const std::string& text);
};
