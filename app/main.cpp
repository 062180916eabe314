// Pellmora: starts the engine on the first scene.
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/runner.h"

int main(int argc, char** argv) {
  std::string first_scene = "Boot";
  int frames = 60;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--scene" && i + 1 < argc) first_scene = argv[++i];
    else if (arg == "--frames" && i + 1 < argc) frames = std::atoi(argv[++i]);
  }
  pf::HeadlessRunner runner;
  runner.engine().RegisterScene("Boot", [](pf::Scene&) { pf::GameObject::Create("Boot"); });
  if (!runner.engine().LoadSceneNow(first_scene)) return 1;
  runner.Step(frames);
  std::cout << "Pellmora ran scene '" << runner.engine().activeScene().name() << "' headless for " << frames
            << " frames\n";
  return 0;
}
