#include <forms/application.h>

#include "form1.h"

int main(int argc, char** argv)
{
    const forms::Program glimpse{
        .name = "glimpse",
        .summary = "Walk up to a picture and back away from it: Up steps nearer and Down "
                   "farther, in whole steps between 1 and 50.",
        .files = {{"x:\\p.bmp", forms::FileUse::Backdrop},
                  {"x:\\b.bmp", forms::FileUse::Subject},
                  {"x:\\Игровые проекты\\Rockpool\\library\\tarn1.pic", forms::FileUse::Grid}},
    };
    return forms::start<glimpse::Form1>(argc, argv, glimpse);
}
