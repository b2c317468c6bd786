#include <forms/application.h>

#include "form1.h"
#include "glimpse_program.h"  // made from glimpse/glimpse.help, as is the manual

int main(int argc, char** argv) { return forms::start<glimpse::Form1>(argc, argv, glimpse::program); }
