#pragma once
// TFormYoutube: the online-video window. It asks once per run for the video
// service's terms, searches videos (the maker's catalogue first, then the
// online search), lists the results with thumbnails that fill in as they
// arrive, starts a chosen result, and carries the player bar (buttons, seek
// bar, times) and the 100 ms poll of the player page. The video plays in the
// main window's browser panel (BrowserPanel), whose web view is made at the
// first video. The rules live in OnlineVideos (start, stop, end), YtbPlayerPage
// (the page's answers and the poll) and YtbSearch (the searches); this window
// wires widgets to them.
//
// Thread: UI thread.

#include "online/player/online_videos.h"
#include "online/player/web_view.h"
#include "online/player/ytb_search.h"

#include <QPixmap>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class MainBrowser;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSlider;

// What the window asks of the main window.
struct FormYoutubeHooks {
    // The main window's START / NEXT.
    std::function<void()> startNext;
    // The main window's song lists open (current: the list shown last).
    std::function<void(bool current)> openSongLists;
    // Opens a page in the user's browser (the terms page).
    std::function<void(const QUrl &)> openUrl;

    // The names of the empty entries.
    QStringList missingHooks() const;
};

class TFormYoutube : public QWidget, public OnlineVideoWindow {
    Q_OBJECT
public:
    // `browser` is the main window's browser (may be null: no video can
    // then be shown); it outlives the window.
    TFormYoutube(OnlineVideos &videos, YtbSearch &search, MainBrowser *browser, FormYoutubeHooks hooks = {},
                 QWidget *parent = nullptr);
    ~TFormYoutube() override;

    // The main window's browser is gone (null) or another one.
    void setBrowser(MainBrowser *browser) { browser_ = browser; }

    // OnlineVideoWindow
    PageScriptHost *mainBrowser() override;
    void showMainBrowser(bool show) override;
    void showForTerms() override;
    void showPlayerPanel() override;
    void prepareForVideo(bool saveButtonVisible) override;
    void stopShown(const QUrl &songsPage) override;
    void setPollRunning(bool running) override;
    void setMainSeekPercent(double percent) override;
    void playerStateShown(YtbPlayerState state) override;

    // One step of the 100 ms poll (the timer calls it; tests call it).
    void TimerEventTimer();
    bool pollRunning() const { return timer_.isActive(); }
    // The main window's time text and seek bar as the poll last set them
    // (empty / negative: leave the main window's own).
    QString mainTimeText() const { return mainTimeText_; }
    double mainSeekPercent() const { return mainSeekPercent_; }

    // Searching: the catalogue, then online when it shows nothing.
    void runSearch();
    // Fills the list from the search's result slots.
    void FillYTBGrid(int nItems, bool showSearchMore);
    // Double click / Enter on an entry.
    void chooseItem(QListWidgetItem *item);
    void PlaySearchResult(QListWidgetItem *item);

    // The picture a result shows while its thumbnail is missing.
    static QPixmap placeholderThumb();

    // Controls, for the main window's wiring and for tests.
    QWidget *termsPanel() const { return PanelTerms; }
    QWidget *searchPanel() const { return PanelSearch; }
    QWidget *playerPanel() const { return PanelPlayer; }
    QLineEdit *searchEdit() const { return EditSearch; }
    QListWidget *resultsList() const { return ListResults; }
    QPushButton *playButton() const { return ButtonPlay; }
    QPushButton *saveButton() const { return ButtonSave; }
    QPushButton *startNextButton() const { return ButtonStartNext; }
    QLabel *timeLabel() const { return LabelTime; }
    QLabel *durationLabel() const { return LabelDuration; }
    QSlider *seekBar() const { return SeekBar; }
    QWidget *ownBrowser() const { return ownBrowser_ ? ownBrowser_->widget() : nullptr; }
    // Says why no video can be shown (the web-view module is missing).
    QLabel *browserProblemLabel() const { return LabelBrowserProblem; }

    void ButtonAgreeClick();
    void ButtonPlayClick();
    void ButtonStopClick();
    void ButtonStartNextClick();
    void ButtonCloseClick();
    void LabelNextClick();
    void toggleRemainingTime();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTerms();
    void buildSearch();
    void buildPlayer();
    void LoadLanguages();
    void applyControlsSize();
    void setThumb(int row, const QPixmap &picture);
    void showLoading(bool shown);
    void seekBarMouse(int x, bool release);
    void setSeekBarOn(bool on);
    void sendFrameToMonitor();
    void ensureOwnBrowser();

    OnlineVideos &videos_;
    YtbSearch &search_;
    MainBrowser *browser_ = nullptr;
    FormYoutubeHooks hooks_;
    QTimer timer_;
    quint64 listGeneration_ = 0; // thumbnails of an older list are dropped

    QString mainTimeText_;
    double mainSeekPercent_ = -1;
    bool seekBarHover_ = false;
    bool showRemainingTime_ = false;
    bool StopGesture = false;
    bool DontYoutubeStop = false;

    QWidget *PanelTerms = nullptr;
    QLabel *LabelTermsInfo = nullptr;
    QLabel *LabelTermsQuestion = nullptr;
    QPushButton *ButtonAgree = nullptr;
    QPushButton *ButtonDecline = nullptr;
    QPushButton *ButtonTermsLink = nullptr;

    QWidget *PanelSearch = nullptr;
    QLabel *LabelSearchCaption = nullptr;
    QLineEdit *EditSearch = nullptr;
    QPushButton *ButtonSearch = nullptr;
    QPushButton *ButtonCloseX = nullptr;
    QLabel *PanelLoading = nullptr;
    QListWidget *ListResults = nullptr;

    QWidget *PanelPlayer = nullptr;
    std::unique_ptr<WebView> ownBrowser_;
    QLabel *LabelBrowserProblem = nullptr;
    QWidget *ownBrowserArea_ = nullptr;
    QPushButton *ButtonStopWide = nullptr;
    QWidget *PanelBottom = nullptr;
    QSlider *SeekBar = nullptr;
    QLabel *LabelCurrent = nullptr;
    QLabel *LabelNext = nullptr;
    QWidget *PanelButtons = nullptr;
    QPushButton *ButtonSongLists = nullptr;
    QPushButton *ButtonCurrentList = nullptr;
    QPushButton *ButtonPlay = nullptr;
    QPushButton *ButtonSave = nullptr;
    QPushButton *ButtonStop = nullptr;
    QPushButton *ButtonStartNext = nullptr;
    QLabel *LabelTime = nullptr;
    QLabel *LabelDuration = nullptr;
};
