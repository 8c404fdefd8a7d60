// ratmon: the user interface. On machines without a desktop, --console shows the rates in the
// terminal.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "ui/console_display.h"

int main(int argc, char** argv) {
  bool console = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--console") == 0) {
      console = true;
    } else if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("Aufruf: ratmon --console\n"
                  "  --console  zeigt Download- und Upload-Rate einmal je Sekunde im Terminal\n");
      return 0;
    } else {
      std::fprintf(stderr, "ratmon: unbekannte Option %s (--help zeigt die Optionen)\n", argv[i]);
      return 2;
    }
  }
  if (!console) {
    std::fprintf(stderr, "ratmon: diese Ausgabe enthält nur die Terminalanzeige; bitte mit --console starten.\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  ratimo::ui::ConsoleDisplay display(stdout);
  display.Start();
  return app.exec();
}
