// Up and Down walk towards the subject and away from it between 1 and 50:
// the surface's handler by 1, the form's (when it previews keys) by 4.
// Every key places the subject anew.
#include "form1.h"

#include <forms/keys.h>

using namespace forms;

namespace glimpse {

namespace {

void step(Integer& x, std::int16_t key, Integer by)
{
    if (key == KeyCodes::Up && x > 1)
        x = x - by;
    if (key == KeyCodes::Down && x < 50)
        x = x + by;
}

}  // namespace

void Form1::Form_KeyDown(std::int16_t& KeyCode, std::int16_t& /*Shift*/)
{
    const std::int16_t key = KeyCode;
    step(x, key, 4);
    c(x);
}

void Form1::Picture1_KeyDown(std::int16_t& KeyCode, std::int16_t& /*Shift*/)
{
    const std::int16_t key = KeyCode;
    step(x, key, 1);
    c(x);
}

}  // namespace glimpse
