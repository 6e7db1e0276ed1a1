/*
 * The program's entry point: game_main's result becomes the exit status.
 */
#include "ui/gameloop.h"

int main()
{
    return game_main();
}
