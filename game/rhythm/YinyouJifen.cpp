/*
 * Scores the rhythm game by watching the spawned notes rather than being told of hits. In each
 * late update watchNew adds the new notes to m_notes, then each open entry is checked: a note that
 * has vanished is a hit, graded by the last distance measured, and one that has stayed near its
 * end point too long is a miss. The done flag keeps an entry from being counted twice. Once the
 * chart is spent and all entries are settled, finish saves a beaten best score and shows the
 * results.
 */
#include "game/rhythm/YinyouJifen.h"

#include "engine/assets/Assets.h"
#include "engine/assets/DataFiles.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/reflect/TypeBuilder.h"
#include "engine/ui/Image.h"
#include "game/rhythm/YinyouItem.h"
#include "game/ui/DuoyuWenben.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>

using namespace tumblet;

TUMBLET_REFLECT(YinyouJifen) {
    t.base<Mono>();
    t.field("kongzhi", &YinyouJifen::kongzhi).required();
    t.field("fenshuText", &YinyouJifen::fenshuText);
    t.field("lianjiText", &YinyouJifen::lianjiText);
    t.field("pingjiaText", &YinyouJifen::pingjiaText);
    t.field("jieguo", &YinyouJifen::jieguo);
    t.field("jieguoText", &YinyouJifen::jieguoText);
    t.field("biaotiText", &YinyouJifen::biaotiText);
    t.field("chongwanText", &YinyouJifen::chongwanText);
    t.field("fanhuiText", &YinyouJifen::fanhuiText);
    t.field("yinxiao", &YinyouJifen::yinxiao);
    t.field("missTime", &YinyouJifen::missTime);
    t.field("daodaJuli", &YinyouJifen::daodaJuli);
    t.field("fanhuiChangjing", &YinyouJifen::fanhuiChangjing);
    t.readOnly("fenshu", [](const YinyouJifen& j) { return j.m_score; });
    t.readOnly("lianji", [](const YinyouJifen& j) { return j.m_combo; });
    t.readOnly("zuidaLianji", [](const YinyouJifen& j) { return j.m_bestCombo; });
    t.readOnly("jizhong", [](const YinyouJifen& j) { return j.m_hits; });
    t.readOnly("shiwu", [](const YinyouJifen& j) { return j.m_misses; });
    t.readOnly("zuijia", [](const YinyouJifen& j) { return j.m_best; });
    t.readOnly("jieshu", [](const YinyouJifen& j) { return j.m_over; });
    t.method("chongwan", &YinyouJifen::chongwan);
    t.method("fanhui", &YinyouJifen::fanhui);
}

// A missing, unreadable or malformed file counts as a best score of 0, so the game starts whatever
// the file holds.
int YinyouJifen::readBest() {
    std::optional<std::string> bytes;
    try {
        bytes = DataFiles::read(kBestFile);
    } catch (const std::exception& e) {
        Log::format("rhythm best score: {}", e.what());
        return 0;
    }
    if (!bytes || bytes->size() > 4096) return 0;
    // The last argument turns exceptions off: bad text gives a discarded value, which the
    // is_object test below rejects.
    const nlohmann::json doc = nlohmann::json::parse(*bytes, nullptr, false);
    if (!doc.is_object() || !doc.contains("best") || !doc["best"].is_number_integer()) return 0;
    const std::int64_t best = doc["best"].get<std::int64_t>();
    // The upper bound keeps the cast within int; a stored 2,000,000,000 is read as 0.
    return best >= 0 && best <= 1'000'000'000 ? static_cast<int>(best) : 0;
}

void YinyouJifen::onStart() {
    Mono::onStart();
    m_best = readBest();
    if (jieguo) jieguo->setActive(false);
    if (pingjiaText) pingjiaText->setText("");
    if (biaotiText) biaotiText->setText(DuoyuWenben::text("RhythmResults"));
    if (chongwanText) chongwanText->setText(DuoyuWenben::text("RhythmReplay"));
    if (fanhuiText) fanhuiText->setText(DuoyuWenben::text("RhythmBack"));
    refresh();
}

void YinyouJifen::onLateUpdate() {
    // After every note's own step: a note hit this frame is destroyed at the frame's end, so it is
    // seen gone at the next one.
    watchNew();
    for (Watched& w : m_notes) {
        if (w.done) continue;
        // An emptied reference is the only sign of a hit. The distance can no longer be measured
        // here, so hit uses lastDy, which was taken in the late update of the frame in which the
        // key was pressed.
        if (!w.note || !w.item) {
            hit(w);
            continue;
        }
        w.lastDy = std::fabs(w.item->mubiao->localPosition().y - w.note->transform().localPosition().y);
        if (w.lastDy > daodaJuli) continue;
        // Time adds up only while the note is within daodaJuli of its end point. With missTime at
        // 0.5, a note that stays there for about thirty frames of 1/60 s is a miss.
        w.parked += Time::deltaTime();
        if (w.parked >= missTime) miss(w);
    }
    if (m_wordTime > 0) {
        m_wordTime -= Time::deltaTime();
        if (m_wordTime <= 0 && pingjiaText) pingjiaText->setText("");
    }
    // A note spawned in this frame's update is already in m_notes through watchNew, so the last
    // one cannot be overlooked. An empty chart passes both tests and finishes at once.
    if (!m_over && kongzhi->zuobiaoValue() >= kongzhi->timeList.count() &&
        std::all_of(m_notes.begin(), m_notes.end(), [](const Watched& w) { return w.done; }))
        finish();
}

void YinyouJifen::watchNew() {
    for (Transform* child : kongzhi->fulei->children()) {
        GameObject& g = child->gameObject();
        // The highest creation index seen marks which children are new. This relies on children
        // being listed in creation order: after index 12, a child with index 11 would be passed
        // over.
        if (g.creationIndex() <= m_seenUpTo) continue;
        m_seenUpTo = g.creationIndex();
        if (auto* item = g.getComponent<YinyouItem>(); item && item->mubiao)
            m_notes.push_back({Ref<GameObject>(&g), Ref<YinyouItem>(item)});
    }
    // Notes finished long ago need no watching: keep the list to what may still change.
    if (m_notes.size() > 256) std::erase_if(m_notes, [](const Watched& w) { return w.done && !w.note; });
}

void YinyouJifen::hit(Watched& w) {
    w.done = true;
    // The limits are inclusive and tested from the tightest up. The points below repeat the same
    // limits, so a change to the grades must be made in both lines.
    const char* grade = w.lastDy <= kPerfect ? "RhythmPerfect" : w.lastDy <= kGreat ? "RhythmGreat" : "RhythmGood";
    const int points = w.lastDy <= kPerfect ? 300 : w.lastDy <= kGreat ? 200 : 100;
    // The bonus uses the combo before this hit: the first hit of a run adds none, and a perfect
    // hit at combo 7 gives 300 + 70 = 370. From combo 50 on the bonus stays at 500.
    m_score += points + 10 * std::min(m_combo, 50);
    ++m_combo;
    ++m_hits;
    m_bestCombo = std::max(m_bestCombo, m_combo);
    if (yinxiao) yinxiao->play();
    word(grade);
    refresh();
}

void YinyouJifen::miss(Watched& w) {
    // The note itself lives on after a miss, so this flag is what stops later frames from counting
    // it again, even once it is destroyed.
    w.done = true;
    ++m_misses;
    m_combo = 0;
    // The note stays parked, dimmed, and no longer answers its key: its letter in lower case
    // matches none of the lanes.
    for (char& c : w.item->leixing) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (auto* image = w.note->getComponent<Image>()) image->setColor({0.45f, 0.5f, 0.6f, 0.35f});
    word("RhythmMiss");
    refresh();
}

void YinyouJifen::word(const std::string& key) {
    if (!pingjiaText) return;
    pingjiaText->setText(DuoyuWenben::text(key));
    // Each new word restarts the 0.6 s, so quick hits keep the label filled; onLateUpdate counts
    // the time down and clears the text.
    m_wordTime = 0.6f;
}

void YinyouJifen::refresh() {
    if (fenshuText) fenshuText->setText(DuoyuWenben::text("Score") + " " + std::to_string(m_score));
    if (lianjiText) lianjiText->setText(m_combo >= 2 ? DuoyuWenben::textWithNumber("RhythmCombo", m_combo) : "");
}

void YinyouJifen::finish() {
    // Set before the save and the panel, so onLateUpdate does not come here again even if one of
    // those steps throws.
    m_over = true;
    // An equal score does not count as beaten and leaves the file untouched. A higher one replaces
    // m_best first, so the panel below already shows the new best.
    const bool beaten = m_score > m_best;
    if (beaten) {
        m_best = m_score;
        DataFiles::save(kBestFile, nlohmann::json{{"best", m_best}}.dump() + "\n");
    }
    if (jieguoText) {
        std::string lines = DuoyuWenben::text("RhythmHits") + "  " + std::to_string(m_hits) + "\n" +
                            DuoyuWenben::text("RhythmMisses") + "  " + std::to_string(m_misses) + "\n" +
                            DuoyuWenben::text("RhythmBestCombo") + "  " + std::to_string(m_bestCombo) + "\n" +
                            DuoyuWenben::text("Score") + "  " + std::to_string(m_score) + "\n" +
                            DuoyuWenben::text("RhythmBestScore") + "  " + std::to_string(m_best);
        if (beaten && m_score > 0) lines += "\n" + DuoyuWenben::text("RhythmNewBest");
        jieguoText->setText(lines);
    }
    if (jieguo) jieguo->setActive(true);
    Log::format("rhythm results: score {}, hits {}, misses {}, best combo {}, best score {}", m_score, m_hits, m_misses,
                m_bestCombo, m_best);
}

// The reload starts the chart and the score afresh; only the best score carries over, read back
// from its file by onStart.
void YinyouJifen::chongwan() { SceneManager::loadScene(SceneManager::activeSceneName()); }

void YinyouJifen::fanhui() {
    // An empty name or one without a scene file falls back to the scene "start", so the button
    // leads somewhere even when the field is not set.
    const bool exists = !fanhuiChangjing.empty() && Assets::exists("scenes/" + fanhuiChangjing + ".json");
    SceneManager::loadScene(exists ? fanhuiChangjing : std::string("start"));
}
