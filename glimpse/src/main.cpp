#include <forms/application.h>

#include "form1.h"

int main(int argc, char** argv)
{
    return forms::start<glimpse::Form1>(argc, argv);
}
