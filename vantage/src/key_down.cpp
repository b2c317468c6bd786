// Up and Down walk towards the subject and away from it, a quarter at a
// time between 1 and 500; every key prints the surface's index and redraws.
#include "form1.h"

#include <forms/keys.h>

using namespace forms;

namespace vantage {

void Form1::Picture1_KeyDown(std::int16_t& Index, std::int16_t& KeyCode, std::int16_t& /*Shift*/)
{
    const std::int16_t key = KeyCode;
    Cls();
    Print(Index);
    if (x > 1 && key == KeyCodes::Up)
        x = x - 0.25;
    if (x < 500 && key == KeyCodes::Down)
        x = x + 0.25;
    c(x);
}

}  // namespace vantage
