#pragma once
// YinyouJifen: what makes the rhythm scene a game. The spawner and the notes keep their own rules
// (a note that is never hit stays at its end point); this behaviour watches them and keeps the
// score:
//
// - a note that disappears was hit: points by how close it was to its end point when last seen
//   ("Perfect", "Great", "Good"), plus a bonus for the combo; the combo grows, the hit word shows
//   for a moment and the hit sound plays;
// - a note that has sat at its end point unhit for `missTime` (a beat) is a miss: it is dimmed and
//   stays where it is, no longer answers its key, and the combo starts again;
// - when the chart has run out and every note is hit or missed, the results panel opens with the
//   hits, the misses, the best combo and the best score, which is kept in the data folder's file
//   kBestFile (written through the atomic writer when beaten). Its buttons call chongwan (play
//   again) and fanhui (back to the games).

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "game/foundation/Mono.h"
#include "game/rhythm/YinyouContorl.h"

#include <cstdint>
#include <string>
#include <vector>

class YinyouItem;

class YinyouJifen : public Mono {
    TUMBLET_COMPONENT(YinyouJifen)

    /// The chart whose notes are watched (its `fulei` holds them); must be set.
    tumblet::Ref<YinyouContorl> kongzhi;
    /// Labels: the score, the combo, the hit word. Each may be left empty.
    tumblet::Ref<tumblet::Text> fenshuText;
    tumblet::Ref<tumblet::Text> lianjiText;
    tumblet::Ref<tumblet::Text> pingjiaText;
    /// The results panel (hidden until the song is over) and its lines.
    tumblet::Ref<tumblet::GameObject> jieguo;
    tumblet::Ref<tumblet::Text> jieguoText;
    /// The panel's title and button captions, filled from the text table on the first frame.
    tumblet::Ref<tumblet::Text> biaotiText;
    tumblet::Ref<tumblet::Text> chongwanText;
    tumblet::Ref<tumblet::Text> fanhuiText;
    /// The hit sound.
    tumblet::Ref<tumblet::AudioSource> yinxiao;
    /// Seconds a note may sit at its end point unhit before it is a miss (a beat at 120 a minute).
    float missTime = 0.5f;
    /// A note within this many units (in y) of its end point sits there.
    float daodaJuli = 40;
    /// The scene that fanhui loads (when it exists; else "start").
    std::string fanhuiChangjing = "games";

    /// Results panel buttons: the same song again / back to the games.
    void chongwan();
    void fanhui();

    int fenshu() const { return m_score; }
    int lianji() const { return m_combo; }
    int zuidaLianji() const { return m_bestCombo; }
    int jizhong() const { return m_hits; }
    int shiwu() const { return m_misses; }
    int zuijia() const { return m_best; }
    bool jieshu() const { return m_over; }

    /// The data folder's file of the best score: {"best": N}.
    static constexpr const char* kBestFile = "rhythm-best.json";
    /// Hit words by closeness (in y, lane units) and their points.
    static constexpr float kPerfect = 60, kGreat = 150;
    /// Reads the best score kept in kBestFile: 0 when there is none or it is not a sound number.
    static int readBest();

protected:
    void onStart() override;
    void onLateUpdate() override;

private:
    struct Watched {
        tumblet::Ref<tumblet::GameObject> note;
        tumblet::Ref<YinyouItem> item;
        float lastDy = 0;
        float parked = 0;   // seconds at the end point
        bool done = false;  // hit or missed
    };
    void watchNew();
    void hit(Watched& w);
    void miss(Watched& w);
    void word(const std::string& key);
    void refresh();
    void finish();

    std::vector<Watched> m_notes;
    std::uint64_t m_seenUpTo = 0;  // creation index of the newest note watched
    int m_score = 0, m_combo = 0, m_bestCombo = 0, m_hits = 0, m_misses = 0, m_best = 0;
    float m_wordTime = 0;
    bool m_over = false;
};
