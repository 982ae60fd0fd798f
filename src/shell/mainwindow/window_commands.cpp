#include "shell/mainwindow/window_commands.h"

WindowCommands &GlobalWindowCommands()
{
    static WindowCommands commands;
    return commands;
}
