#pragma once
// ReadTextConfig: the text table. It reads the XML resource "Xml/文本表" once on creation, keeping
// one column (the current language's), answers lookups by type and key, and switches the language
// on request (recording the choice in the save record). It lives on a root object kept across scene
// loads and publishes itself through _instance, through which every layer relabels its "I18n_"
// labels. It is a UI layer itself and relabels its own "I18n_" children like any layer.
//
// The resource is an XML document whose element "root" holds one element per row, with the
// attributes "Type", "KEY" and one per language column ("Arab", "Chiese", "English", "Indonesian",
// "Jap", "Portugal", "Spanish", "Thai", "Turkey", "Vietnamese"); a missing attribute reads as "".

#include "engine/core/Application.h"
#include "game/ui/TextTable.h"
#include "game/ui/UIBase.h"

#include <string>

class ReadTextConfig : public UIBase {
    TUMBLET_COMPONENT(ReadTextConfig)

    /// The live text table: the last one created. Set on creation, never cleared.
    static inline tumblet::Ref<ReadTextConfig> _instance;

    /// The language whose column is read. Scene-set (English by default); ChangeLanguage sets it.
    tumblet::SystemLanguage TextLanguage = tumblet::SystemLanguage::English;
    /// The device's region ("CN", "US"), set on creation; nothing reads it.
    std::string City;
    /// The rows of the current language, in file order.
    TextTable TextTableDic;

    using UIBase::GetText;
    /// The text of the first row with this type and key (exact, case-sensitive), or the error text
    /// "错误文本:" + type + ":" + key.
    std::string GetText(const std::string& _type, const std::string& _key) const;
    /// Sets the language by index (see LanguageForIndex), records it in the save record (the save
    /// file is written), then reads the table again in that language.
    void ChangeLanguage(int type);
    /// Reads the table again from its resource.
    void ReloadConfigFile();

    /// The column read for a language: Arabic "Arab", the three Chinese "Chiese", Indonesian,
    /// Japanese "Jap", Portuguese "Portugal", Spanish, Thai, Turkish "Turkey", Vietnamese; any other
    /// language "English".
    static const char* ColumnFor(tumblet::SystemLanguage language);
    /// The language of a ChangeLanguage index: 0 English, 1 Turkish, 2 Arabic, 3 Portuguese,
    /// 4 Spanish, 5 French, 6 Portuguese, 7 Spanish, 8 Chinese Traditional, 9 Italian, 10 Indonesian,
    /// 11 Thai; any other index English.
    static tumblet::SystemLanguage LanguageForIndex(int type);
    /// The region part of a locale tag: "zh-CN" -> "CN", "en_US.UTF-8" -> "US", "th" -> "".
    static std::string RegionOf(std::string_view localeTag);
    /// The file of a text resource inside assets/: "Xml/文本表" -> "Resources/Xml/文本表.xml".
    static std::string ResourceFile(const std::string& resourcePath);

    static inline const std::string kTablePath = "Xml/文本表";
    static inline const std::string kErrorText = "错误文本:";

protected:
    void onCreate() override;

private:
    /// Rebuilds TextTableDic from the resource. A resource that is missing, not XML, without "root",
    /// or with a child of "root" that is not an element ends the reading at that point with one log
    /// line naming the resource and the fault; the rows read before it stay.
    void ReadTextConfigFile(const std::string& filename);

    std::string path;
};
