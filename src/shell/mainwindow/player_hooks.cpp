#include "shell/mainwindow/player_hooks.h"

MainWindowPlayerHooks &GlobalPlayerHooks()
{
    static MainWindowPlayerHooks hooks;
    return hooks;
}
