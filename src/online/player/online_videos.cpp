/*
 * Takes an online video from its code to a running player page, and steers and ends it there. A
 * start passes the version gate, the parsing of the code, the fetch of the key-change script and
 * the terms, in that order, before ShowYoutubePlayer loads the page. Two of these steps may wait
 * for the web, so each start carries its run_ number along. Playback commands go to page_, which
 * reports back through pageReady and playerStateShown. CurrentMedia must already describe the
 * video when ShowYoutubePlayer runs, because its type decides whether the page is loaded.
 */
#include "online/player/online_videos.h"

#include "common/hook_check.h"
#include "common/log.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "engine/player/player_core.h"
#include "engine/player/player_view.h"
#include "library/song_settings_form.h"
#include "library/songlist_view.h"
#include "online/http/http_transfers.h"
#include "online/videos/internet_error.h"
#include "online/videos/version_gate.h"
#include "online/videos/video_code.h"
#include "online/videos/ytb_file.h"
#include "online/web_service.h"

namespace {

bool isVideoKind(TMediaFileType t)
{
    return t == mftYTB || t == mftYTBS || t == mftYTBC;
}

} // namespace

OnlineVideos::OnlineVideos(WebConfig config, std::function<OnlineVideoWindow *()> window, Hooks hooks)
    : config_(std::move(config)), window_(std::move(window)), hooks_(std::move(hooks)),
      programVersion_(QString::fromLatin1(kProgramVersion))
{
    page_.setListener(this);
}

OnlineVideos::~OnlineVideos() = default;

// There are three outcomes: passed, failed (versionError_ set and a message shown), and a refused
// version, which leaves versionError_ false and gives done false. Youtube_PLAY tells the last two
// apart by versionError_, so the flag is set before done is called. done may be empty.
void OnlineVideos::CheckYoutubeVersion(std::function<void(bool passed)> done)
{
    // Without a second service nothing can be asked. This counts as a failed check, so the gate
    // stays shut and no update is offered.
    if (!config_.hasSecondService()) {
        ShowInfoMessage(ServiceNotConfiguredText());
        versionError_ = true;
        if (done)
            done(false);
        return;
    }
    const QUrl url = config_.secondServiceUrl(QString::fromLatin1(webservice::kMinVersion));
    GetUrlTextAsync(url, &context_, [this, done](const TextReply &reply) {
        const QString field = VersionPageField(reply.text);
        LogText(QStringLiteral("getver"), field);
        LogText(QStringLiteral("ExtractNumberFromString"),
                QString::number(ExtractNumberFromString(programVersion_, true)));
        if (reply.ok() && LOG_ON)
            ShowInfoMessage(field + QStringLiteral("  ExtractNumberFromString") +
                            QString::number(ExtractNumberFromString(programVersion_, false)));
        // The text of a failed transfer is not judged: it counts as Failed, not as an outdated
        // program.
        const VersionVerdict verdict =
            reply.ok() ? CheckVersionReply(reply, programVersion_) : VersionVerdict::Failed;
        const bool passed = verdict == VersionVerdict::Passed;
        versionError_ = verdict == VersionVerdict::Failed;
        if (versionError_)
            ShowInfoMessage(InternetErrorText());
        if (done)
            done(passed);
    });
}

void OnlineVideos::askForUpdate()
{
    // Without a prompter the question is dropped and the video simply does not start.
    Prompter *prompter = CurrentPrompter();
    if (!prompter)
        return;
    prompter->askYesNo(LngText("LngUseYoutubeServiceNecessary",
                               "To use the YouTube service it is necessary to update the software"),
                       [this](bool yes) {
                           if (!yes)
                               return;
                           // The page is opened first, while the program is still running.
                           if (hooks_.openUrl)
                               hooks_.openUrl(
                                   config_.pageUrl(QString::fromLatin1(webservice::kPageDownloadNew)));
                           if (hooks_.endProgram)
                               hooks_.endProgram();
                       });
}

void OnlineVideos::Youtube_PLAY(const QString &code)
{
    LogText(QStringLiteral("YTB_code"), code);
    const quint64 run = ++run_;
    // One passed check lasts for the life of this object; after a failed or refused one, the next
    // video asks again.
    if (gatePassed_) {
        afterGate(code, run);
        return;
    }
    CheckYoutubeVersion([this, code, run](bool passed) {
        if (run != run_)
            return; // another video was asked for meanwhile
        if (!passed) {
            // A failed check has already shown its own message, so the update question is left for
            // a refused version.
            if (!versionError_)
                askForUpdate();
            return;
        }
        afterGate(code, run);
    });
}

void OnlineVideos::afterGate(const QString &code, quint64 run)
{
    gatePassed_ = true;
    // The code is kept as it was given, before parsing, because CreateYtbFile writes the song file
    // from it.
    currentCode_ = code;
    const ParsedVideoCode parsed = ParseVideoCode(code, StartPoint);
    startOffset_ = parsed.startOffset;
    OnlineVideoWindow *w = window_ ? window_() : nullptr;
    // A code with other characters than letters, digits, "_" and "-" never
    // reaches an address: the page is not loaded.
    const QString request = PlayerPageRequest(parsed);
    // An empty address does not end the start: the later steps still run, and ShowYoutubePlayer
    // leaves out the navigation.
    pageUrl_ = request.isEmpty() ? QUrl() : config_.secondServiceUrl(request);
    if (request.isEmpty())
        LogText(QStringLiteral("YTB_code refused"), code);
    PageScriptHost *host = w ? w->mainBrowser() : nullptr;
    page_.setHost(host);
    // A start that finds a fetch under way does not wait for it. The script is added when it
    // arrives and works from the next navigation on.
    if (pitchInjected_ || pitchFetching_ || !host || !config_.hasSecondService()) {
        afterPitchScript(run);
        return;
    }
    // The page needs the key-change script before it loads; a failed fetch
    // plays without key change and is tried again at the next video.
    pitchFetching_ = true;
    const QUrl url = config_.secondServiceUrl(QString::fromLatin1(webservice::kYtbPitchScript));
    GetURLAsStringUTF8Async(url, &context_, [this, run](const TextReply &reply) {
        // Cleared even when the answer belongs to an older start; otherwise a failed fetch would
        // block all later ones.
        pitchFetching_ = false;
        if (reply.ok() && !reply.text.isEmpty()) {
            // The host is read again because it may have changed during the fetch. If there is
            // none, pitchInjected_ stays false and the next video fetches the script again.
            if (PageScriptHost *h = page_.host()) {
                h->addScriptForAllFrames(QStringLiteral("youtube_pitch"), reply.text);
                pitchInjected_ = true;
            }
        } else {
            LogText(QStringLiteral("youtube_pitch.js"), reply.errorText);
        }
        // The script is useful to later videos whatever start asked for it, so only the
        // continuation depends on the run number.
        if (run == run_)
            afterPitchScript(run);
    });
}

void OnlineVideos::afterPitchScript(quint64 run)
{
    if (run != run_)
        return;
    OnlineVideoWindow *w = window_ ? window_() : nullptr;
    if (termsAccepted_) {
        ShowYoutubePlayer();
        if (w)
            w->showPlayerPanel();
    } else {
        // The start pauses here with everything prepared, and acceptTerms resumes it from this
        // flag.
        playPending_ = true;
        if (w)
            w->showForTerms();
    }
}

void OnlineVideos::ShowYoutubePlayer()
{
    OnlineVideoWindow *w = window_ ? window_() : nullptr;
    const TMediaFileType tipo = CurrentMedia.tipo;
    if (w)
        w->prepareForVideo(tipo == mftYTBS || tipo == mftYTBC);
    // The old video's times and pending requests are cleared before the new page loads, so the
    // poll does not act on them.
    page_.startVideo();
    if (isVideoKind(tipo) && w) {
        PageScriptHost *host = w->mainBrowser();
        // The host is set again because this call may be the first to get a browser, for example
        // after the terms were accepted.
        page_.setHost(host);
        w->showMainBrowser(true);
        if (host && pageUrl_.isValid() && !pageUrl_.isEmpty())
            host->navigate(pageUrl_);
    }
    // The page's state is learned only from answers to the poll, so without it the ready answer,
    // and with it the key, volume and autostart, would not come.
    if (w)
        w->setPollRunning(true);
}

void OnlineVideos::StopYoutube()
{
    LogLine(QStringLiteral("youtube_stop"));
    OnlineVideoWindow *w = existingWindow();
    if (w) {
        w->stopShown(songsPageUrl_);
        w->showMainBrowser(false);
        w->setMainSeekPercent(0);
    }
    // A video kind is paused and put back to its start offset, so that playing it again begins
    // there and not at 0.
    if (isVideoKind(CurrentMedia.tipo)) {
        page_.pauseVideo();
        page_.seekVideo(startOffset_);
    } else {
        page_.stopVideo();
    }
    CurrentPlayerView().setPlayButtonPlaying(false);
    // With the state at Stopped, a late "0" answer is not taken for the end of the video, which
    // would move on to the next song.
    page_.markStopped();
    if (w)
        w->setPollRunning(false);
}

void OnlineVideos::SeekYoutube(qint64 seconds)
{
    page_.seekVideo(seconds);
}

void OnlineVideos::SeekYoutubeRelative(qint64 seconds)
{
    // The base is the time the page last answered, not a fresh query: with 30 known, a step of -10
    // seeks to 20.
    page_.seekVideo(seconds + page_.currentTime());
}

void OnlineVideos::acceptTerms()
{
    termsAccepted_ = true;
    if (!playPending_)
        return;
    // Cleared before the video shows, so agreeing a second time does not start it again.
    playPending_ = false;
    if (OnlineVideoWindow *w = window_ ? window_() : nullptr)
        w->showPlayerPanel();
    ShowYoutubePlayer();
}

bool OnlineVideos::YtbEnded()
{
    // A looping video restarts at 0, not at startOffset_, and the song state is left untouched.
    if (ListLoop.get(CurrentSongList)) {
        page_.seekVideo(0);
        page_.playVideo();
        return false;
    }
    SongEnded = true;
    const bool noNext = NextSongCaption == QLatin1String("STOP");
    ResetInterface(noNext || WAIT_ALWAYS);
    OnlineVideoWindow *w = existingWindow();
    // The poll keeps running when the next song is a video as well, since it needs the same ticks.
    if (!isVideoKind(NextMedia.tipo) && w)
        w->setPollRunning(false);
    // In these cases the show does not move on by itself, so CurrentMedia still names the ended
    // video.
    if (noNext || SaveFormOpen || FadeStopActive || WAIT_ALWAYS)
        return false;
    // The next song is not started here: its media becomes current and EndOfSongPending is raised.
    CurrentMedia = NextMedia;
    EndOfSongPending = true;
    LogLine(QStringLiteral("YtbEnded"));
    return true;
}

void OnlineVideos::CreateYtbFile()
{
    ::CreateYtbFile(CurrentSongCaption, currentCode_);
}

void OnlineVideos::pageReady()
{
    if (KeyShift != 0)
        page_.ToneSet(KeyShift);
    if (hooks_.applySongVolume)
        hooks_.applySongVolume();
}

void OnlineVideos::playerStateShown(YtbPlayerState state)
{
    CurrentPlayerView().setPlayButtonPlaying(state == YtbPlayerState::Playing);
    if (OnlineVideoWindow *w = existingWindow())
        w->playerStateShown(state);
}

void OnlineVideos::play(const QString &videoCode)
{
    Youtube_PLAY(videoCode);
}

QString OnlineVideos::videoCodeOfFile(const QString &fileName)
{
    return VideoCodeOfYtbFile(fileName);
}

void OnlineVideos::stop()
{
    StopYoutube();
}

void OnlineVideos::seekBy(double seconds)
{
    // The fraction is cut toward zero: 2.7 seeks by 2 and -0.5 does not move.
    SeekYoutubeRelative(static_cast<qint64>(seconds));
}

void OnlineVideos::seekToPercent(double percent)
{
    page_.Seek_YTBPERC(percent);
}

void OnlineVideos::seekToSeconds(qint64 seconds)
{
    SeekYoutube(seconds);
}

void OnlineVideos::setVolume(int volume)
{
    page_.VolumeSet(volume);
}

void OnlineVideos::setKey(int semitones)
{
    page_.ToneSet(semitones);
}

QStringList OnlineVideos::Hooks::missingHooks() const
{
    // The number must match the entries in Hooks, so a new hook stops the build until it and the
    // list are updated.
    static_assert(HoldsHooks<OnlineVideos::Hooks>(3), "every entry is in the list below");
    return MissingHooks({VONLIRA_HOOK(openUrl), VONLIRA_HOOK(endProgram), VONLIRA_HOOK(applySongVolume)});
}
