#pragma once
// The main window's keyboard: every key of the window passes through the
// window's event filter to this part, which asks the key map (key_map.h)
// what to do and does it. A focused edit keeps its characters and editing
// keys; the start-point edit has keys of its own.
// Thread: UI thread.

class QKeyEvent;
class TwMainW;
struct KeyDecision;
struct KeyViewContext;

class MainWindowKeys {
public:
    explicit MainWindowKeys(TwMainW &window) : w_(window) {}

    // A key press or release of the window's widgets; true when taken.
    bool keyEvent(QKeyEvent *key);
    // Ends every held key: its release went to another window or never came.
    void releaseHeldKeys();
    // A key is held: the karaoke view ignores key-downs until the key-up.
    bool stopKey() const { return STOP_KEY; }
    // Tab, the search command, is held.
    bool tabDown() const { return tabDown_; }
    // An editable line or text edit of the window has the focus.
    bool IN_EDITCONTROL() const;
    // Marker key n (1..16): the function-key panel in marker mode, then a
    // click on its key n.
    void SimMarkersClick(int n);

private:
    struct ActionHandler;
    static const ActionHandler kActionHandlers[];

    bool keyDown(QKeyEvent *event);
    void keyUp(QKeyEvent *event);
    KeyViewContext keyViewContext() const;
    void runKeyAction(const KeyDecision &d);
    void openListByKey(int index);
    void escapeKey();
    void hardwareBackKey();
    void scrollText(int pixels);
    void pageText(bool down);

    TwMainW &w_;
    bool STOP_KEY = false;
    bool tabDown_ = false;
};
