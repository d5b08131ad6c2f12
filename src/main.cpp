// Program entry: hands the command line to the app.
#include "main_entry.h"

int main(int argc, char** argv) { return est::MainEntry(argc, argv); }
