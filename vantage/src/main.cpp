#include <forms/application.h>

#include "form1.h"

int main(int argc, char** argv)
{
    const forms::Program vantage{
        .name = "vantage",
        .summary = "Walk up to a picture and back away from it: Up steps nearer and Down "
                   "farther, a quarter step at a time between 1 and 500.",
        .files = {{"x:\\p2.bmp", forms::FileUse::Backdrop},
                  {"x:\\b.bmp", forms::FileUse::Subject}},
    };
    return forms::start<vantage::Form1>(argc, argv, vantage);
}
