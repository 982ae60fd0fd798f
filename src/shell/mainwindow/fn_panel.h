#pragma once
// The function-key panel without its widget: eighteen key labels that jump
// to the song's markers (mode 0) or open and delete named quick lists
// (mode 1), their texts, colours and states, and what a click on one does.
// The panel widget shows `labels()` and passes clicks to click().
//
// Thread: UI thread.

#include "chords/audio_mark.h"

#include <QString>

#include <array>

inline constexpr int kFnKeyCount = 18;
inline constexpr quint32 kFnKeyColour = 0xFFDCDCDC;
inline constexpr quint32 kFnCurrentListColour = 0xFFFFFFFF;
inline constexpr quint32 kFnPendingJumpColour = 0xFFFF8C00;
inline constexpr quint32 kFnCurrentMarkerColour = 0xFFFFFF00;

struct FnKeyLabel {
    QString text;
    quint32 colour = kFnKeyColour;
    bool enabled = true;
    double opacity = 1.0;
    bool operator==(const FnKeyLabel &) const = default;
};

// What the panel reaches outside the quick lists.
class FnPanelHost {
public:
    virtual ~FnPanelHost() = default;
    virtual std::array<AUDIO_MARK, 16> markerSlots() = 0;
    virtual bool markerJumpOnBar() = 0;
    virtual void setMarkerJumpOnBar(bool onBar) = 0;
    // SeekToMs(ms, 1).
    virtual void seekToMs(qint64 ms) = 0;
    // The jump to slot `slot1Based` at the next bar start.
    virtual void setPendingMarkerJump(int slot1Based) = 0;
    // Search box emptied, no grid row selected, grid scrolled to the top.
    virtual void clearSearchAndGrid() = 0;
    virtual bool songGridVisible() = 0;
    virtual void setStatusBarVisible(bool visible) = 0;
    virtual void hidePanel() = 0;
    // The panel's labels changed.
    virtual void labelsChanged() = 0;
};

// The key prefixes of the marker mode, in key order.
extern const std::array<const char *, 16> kMarkerKeyPrefixes;

class FnPanel {
public:
    explicit FnPanel(FnPanelHost &host) : host_(host) {}

    // 0 markers, 1 open or delete a named quick list.
    int mode() const { return mode_; }
    void setMode(int mode) { mode_ = mode; }
    // Delete mode of panel mode 1.
    bool blink() const { return blink_; }
    bool autoHide() const { return autoHide_; }
    const std::array<FnKeyLabel, kFnKeyCount> &labels() const { return labels_; }

    // BuildFnGrid.
    void build(bool pinned);
    // FnKeyClick with the label's Tag (1 to 18).
    void click(int tag);
    void toggleMarkerJumpMode();
    // Per tick: the current marker in yellow (mode 0, -1 none), or the blink.
    void showCurrentMarker(int slot);
    void toggleBlink(bool modeKeyOnly);

private:
    void loadNamedList(const QString &name, const QString &file);
    QString jumpModeText() const;

    FnPanelHost &host_;
    int mode_ = 0;
    bool blink_ = false;
    bool autoHide_ = false;
    std::array<FnKeyLabel, kFnKeyCount> labels_;
};
