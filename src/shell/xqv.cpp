// Program entry. The application shell (windows, documents, the message
// loop) is not built yet; until it is, the program says so and ends.
#include <cstdio>

int main() {
  std::puts(
      "Quilmere word processor\n"
      "The document model's foundation is built and tested (make test);\n"
      "the application window is not built yet, so there is nothing to show.");
  return 0;
}
