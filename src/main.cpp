// taku: the program.  Until the application shell is built it only says so.
#include <cstdio>

int main(int argc, char** argv) {
  (void)argv;
  if (argc < 2) {
    std::puts("Para entrar en el programa debe ejecutar el comando:");
    std::puts("      TAKU");
    return 0;
  }
  std::puts("taku: the application shell is not built yet.");
  return 0;
}
