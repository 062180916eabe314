#pragma once
// Base of screens and switchable panels.
#include "platform/core/object.h"

class Panel : public pf::Component {
 public:
  // Set by subclasses once their Init has run.
  bool IsInitialized = false;

  virtual void Init() {}
  // Hides the panel's object.
  virtual void OnHide();
  // Shows it again.
  virtual void OnResume();
};
