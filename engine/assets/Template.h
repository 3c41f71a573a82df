#pragma once
// Templates: object trees stored as files in assets/templates/, copied into the scene at run time
// (Engine::instantiate). A Template field in a scene file names the template ("Box").

#include "engine/reflect/FieldTraits.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>

namespace tumblet {

/// A parsed template file (one object with its components and children).
class TemplateAsset {
public:
    TemplateAsset();
    ~TemplateAsset();

    std::string name;      ///< "Box"
    std::string file;      ///< "assets/templates/Box.json", for error messages
    bool checked = false;  ///< built once whole without error: later copies skip the shape checks

    /// The template's one object.
    nlohmann::json& root() { return *m_root; }
    const nlohmann::json& root() const { return *m_root; }

    /// Loads "templates/<name>.json" once and keeps it; throws LoadError.
    static std::shared_ptr<const TemplateAsset> load(const std::string& name);

private:
    // Behind a pointer so that this header, which every class with a template field includes,
    // needs only the forward declaration of the JSON library.
    std::unique_ptr<nlohmann::json> m_root;
};

/// A reference to a template asset; empty when not set.
class Template {
public:
    Template() = default;
    explicit Template(std::shared_ptr<const TemplateAsset> asset) : m_asset(std::move(asset)) {}
    /// Loads by name; throws LoadError.
    static Template named(const std::string& name) { return Template(TemplateAsset::load(name)); }

    bool valid() const { return static_cast<bool>(m_asset); }
    explicit operator bool() const { return valid(); }
    /// The asset; throws NullReferenceError when empty.
    const TemplateAsset& asset() const {
        if (!m_asset) throw NullReferenceError("template reference is empty");
        return *m_asset;
    }
    std::string name() const { return m_asset ? m_asset->name : std::string(); }
    bool operator==(const Template& o) const { return m_asset == o.m_asset; }

private:
    std::shared_ptr<const TemplateAsset> m_asset;
};

template <>
struct FieldTraits<Template> {
    static constexpr const char* editorType = "string";
    static void read(const nlohmann::json& j, Template& v, LoadContext&);
    static void write(const Template& v, DumpContext&, nlohmann::json& out) {
        if (!v) fieldjson::setNull(out);
        else fieldjson::setText(out, v.name());
    }
};

}  // namespace tumblet
