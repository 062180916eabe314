#pragma once
// Components a scene author drops on objects.
#include "platform/core/object.h"
#include "platform/core/time.h"

// Keeps its object across scene loads.
class DontDestroyOnLoadObject : public pf::Component {
 public:
  void Awake() override { pf::DontDestroyOnLoad(gameObject()); }
};

namespace PellmoraKit {

// Sets the engine's target frame rate when it starts.
class SetFps : public pf::Component {
 public:
  int Fps = 60;
  void Start() override { pf::Time::SetTargetFrameRate(Fps); }
};

}  // namespace PellmoraKit
