// The loading form's sequence: window order, progress and texts of both
// modes, and the form playing it with the event loop turning at each pump.

#include "loading_form_run.h"

#include "common/log.h"
#include "common/options.h"
#include "shell/startup/loading_sequence.h"
#include "shell/startup/startup.h"
#include "shell/widgets/loading_form.h"
#include "test_env.h"

#include <QApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The sequence written out: "create N", "log X", "N%", "text X", "pump", "show".
QStringList describe(const QList<LoadingAction> &actions)
{
    // Each action becomes one string, so a single list comparison catches an action that is
    // missing, extra or out of place.
    QStringList out;
    for (const LoadingAction &a : actions) {
        switch (a.kind) {
        case LoadingAction::Create:
            // The window is written as its enum number, which is also how create() below writes
            // it; the two formats must stay equal or the expected lists stop matching.
            out << QStringLiteral("create %1").arg(static_cast<int>(a.window));
            break;
        case LoadingAction::Log:
            out << QStringLiteral("log ") + a.text;
            break;
        case LoadingAction::Progress:
            // Just "%1" is replaced and the second percent sign stays as text, so a value of 10
            // gives "10%".
            out << QStringLiteral("%1%").arg(a.value);
            break;
        case LoadingAction::Text:
            out << QStringLiteral("text ") + a.text;
            break;
        case LoadingAction::Pump:
            out << QStringLiteral("pump");
            break;
        case LoadingAction::ShowMainOnTop:
            // This text differs from the one for ShowMain, so a list with the wrong kind of
            // showing fails.
            out << QStringLiteral("show on top");
            break;
        case LoadingAction::ShowMain:
            out << QStringLiteral("show");
            break;
        }
    }
    return out;
}

QString create(LoadingWindow w)
{
    return QStringLiteral("create %1").arg(static_cast<int>(w));
}

TEST(StartupLoadingSequence, NormalMode)
{
    // The order inside a step counts too: the options dialog sets its text before its log line,
    // while the data module, main window and file browser log first. Progress moves from 70 to 84
    // and 92 with no window created in between, and ends at 98, not 100.
    const QStringList expected{
        "log timer init",
        create(LoadingWindow::DataModule),
        "log TDMMain",
        "10%",
        "text Init Database module",
        "pump",
        create(LoadingWindow::MainWindow),
        "log Form1",
        "20%",
        "text Main window creation",
        "pump",
        create(LoadingWindow::OptionsDialog),
        "text Options settings",
        "log Form2",
        "30%",
        "pump",
        create(LoadingWindow::FileBrowser),
        "log FormBrowser",
        "40%",
        "text File explorer initialization",
        "pump",
        create(LoadingWindow::Metronome),
        "log FormMetronome",
        "60%",
        create(LoadingWindow::SongSettings),
        "log FormSave",
        "70%",
        "pump",
        "84%",
        "pump",
        "text Finalizing main loading",
        "pump",
        "92%",
        "pump",
        create(LoadingWindow::OnlineVideo),
        "log TFormYoutube",
        "94%",
        "pump",
        create(LoadingWindow::Video),
        "log TFormVideo",
        "96%",
        "pump",
        create(LoadingWindow::Multitrack),
        "log TFormVmk",
        "98%",
        "pump",
        create(LoadingWindow::BackgroundSongs),
        "log TFormBackSongs",
        "show",
    };
    EXPECT_EQ(describe(LoadingActions(false)), expected);
}

TEST(StartupLoadingSequence, EmbeddedModeShowsTheMainWindowAtOnceAndStopsAt30)
{
    // Here the data module is left out, the main window is shown before its own log line, and the
    // file browser is created without a log line, progress or pump after it.
    const QStringList expected{
        "log timer init",
        create(LoadingWindow::MainWindow),
        "show on top",
        "log Form1",
        "20%",
        "text Main window creation",
        "pump",
        create(LoadingWindow::OptionsDialog),
        "text Options settings",
        "log Form2",
        "30%",
        "pump",
        create(LoadingWindow::FileBrowser),
        "show",
    };
    const QList<LoadingAction> actions = LoadingActions(true);
    EXPECT_EQ(describe(actions), expected);
    // The limit is checked apart from the list above, so it still holds as a rule if the expected
    // steps are edited.
    for (const LoadingAction &a : actions) {
        if (a.kind == LoadingAction::Progress) {
            EXPECT_LE(a.value, 30);
        }
    }
}

TEST(StartupLoadingForm, CreatesWindowsInOrderAndShowsTheMainWindow)
{
    LOG_ON = true;
    // The sink lambda captures nothing and can use trace because it is static. A static list also
    // outlives the test body, hence the clear before use.
    static QStringList trace;
    trace.clear();
    SetLogSink([](const QString &line) { trace << line; });
    TFormLoading form(false);
    EXPECT_EQ(form.statusText(), "Start loading ..");
    QList<int> progressAtCreate;
    QWidget *main = nullptr;
    // The factory runs in the middle of the sequence, so it reads the progress left by the step
    // before: 10 from the data module step for the main window, 94 from the online video step for
    // the video window.
    form.setWindowFactory(LoadingWindow::MainWindow, [&] {
        progressAtCreate << form.progress();
        trace << QStringLiteral("created main");
        main = new QWidget;
        return main;
    });
    form.setWindowFactory(LoadingWindow::Video, [&] {
        progressAtCreate << form.progress();
        trace << QStringLiteral("created video");
        return new QWidget;
    });
    ASSERT_TRUE(RunLoadingForm(form));
    // The sink and the log switch are global, so both are put back before the checks.
    SetLogSink(nullptr);
    LOG_ON = false;

    // Windows without a factory are skipped; the others come in their place.
    EXPECT_EQ(progressAtCreate, (QList<int>{10, 94}));
    EXPECT_EQ(form.window(LoadingWindow::MainWindow), main);
    EXPECT_EQ(form.window(LoadingWindow::DataModule), nullptr);
    // indexOf compares whole entries, so the leading space and "log:" prefix of the logged lines
    // must be written out, while the entries added by the factories have none.
    EXPECT_LT(trace.indexOf(" log: TDMMain"), trace.indexOf("created main"));
    EXPECT_LT(trace.indexOf("created main"), trace.indexOf(" log: Form1"));
    EXPECT_LT(trace.indexOf(" log: TFormYoutube"), trace.indexOf("created video"));
    EXPECT_LT(trace.indexOf("created video"), trace.indexOf(" log: TFormVideo"));
    EXPECT_TRUE(trace.contains(" log: form show"));
    EXPECT_EQ(form.progress(), 98);
    // This is the last text of the sequence; the four windows created after it change just the
    // progress.
    EXPECT_EQ(form.statusText(), "Finalizing main loading");
    EXPECT_EQ(form.versionText(), QStringLiteral("Version ") + kProgramVersion);
    EXPECT_TRUE(main->isVisible());
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.isDone());
}

TEST(StartupLoadingForm, EmbeddedModeHidesAtOnceWithTheMainWindowOnTop)
{
    TFormLoading form(true);
    // Starting from false makes the test fail as well when the options factory is not called.
    bool hiddenWhenNextCreated = false;
    QWidget *main = nullptr;
    form.setWindowFactory(LoadingWindow::MainWindow, [&] { return main = new QWidget; });
    form.setWindowFactory(LoadingWindow::OptionsDialog, [&] {
        // The options dialog is the next window after the main one, so looking here proves that
        // the swap happened in the middle of the sequence and not at its closing "show".
        hiddenWhenNextCreated = !form.isVisible() && main->isVisible();
        return new QWidget;
    });
    // The metronome has no step in the embedded sequence, so calling this factory is itself the
    // failure; the null return just satisfies the signature.
    form.setWindowFactory(LoadingWindow::Metronome, [&]() -> QWidget * {
        ADD_FAILURE() << "no metronome in the embedded mode";
        return nullptr;
    });
    ASSERT_TRUE(RunLoadingForm(form));
    EXPECT_TRUE(hiddenWhenNextCreated);
    EXPECT_TRUE(main->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(form.progress(), 30);
}

TEST(StartupLoadingForm, FailedCreationIsReportedAndStops)
{
    // The notifier is shared between tests, so old messages must go before the count below means
    // anything.
    testenv::notifier().clear();
    TFormLoading form(false);
    bool optionsCreated = false;
    // The return type has to be spelled out: a body that just throws would be deduced as void and
    // would not fit a factory returning a widget.
    form.setWindowFactory(LoadingWindow::MainWindow, []() -> QWidget * {
        throw StartupError(QStringLiteral("Cannot create the folder /x"));
    });
    form.setWindowFactory(LoadingWindow::OptionsDialog, [&] {
        optionsCreated = true;
        return new QWidget;
    });
    // The spy records signals from its construction on, so it has to exist before the form runs.
    QSignalSpy failed(&form, &TFormLoading::failed);
    EXPECT_FALSE(RunLoadingForm(form));
    ASSERT_EQ(failed.size(), 1);
    // The outer first() is the first emission and the inner one its first argument, here the value
    // 1.
    EXPECT_EQ(failed.first().first().toInt(), 1);
    EXPECT_FALSE(optionsCreated);
    EXPECT_FALSE(form.isDone());
    ASSERT_EQ(testenv::notifier().infos.size(), 1);
    EXPECT_TRUE(testenv::notifier().infos.first().contains("Cannot create the folder /x"));
}

TEST(StartupLoadingForm, FailureAlreadyShownIsNotShownTwice)
{
    testenv::notifier().clear();
    TFormLoading form(false);
    // The second argument marks the error as already shown to the user. The run still fails, but
    // the notifier stays empty, unlike the test above, where the same kind of error without it
    // gives one message.
    form.setWindowFactory(LoadingWindow::MainWindow,
                          []() -> QWidget * { throw StartupError(QStringLiteral("init_database"), true); });
    EXPECT_FALSE(RunLoadingForm(form));
    EXPECT_TRUE(testenv::notifier().infos.isEmpty());
}

} // namespace
