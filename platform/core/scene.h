#pragma once
// Named scenes built by registered builder functions. Loading replaces the loaded scene; objects
// kept across loads survive.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pf {

class GameObject;

class Scene {
 public:
  explicit Scene(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
  std::vector<GameObject*> GetRootGameObjects() const;
  bool isLoaded() const { return loaded_; }

 private:
  friend class Engine;
  friend class GameObject;
  std::string name_;
  std::vector<std::unique_ptr<GameObject>> roots_;
  bool loaded_ = true;
};

struct AsyncOperation {
  float progress = 0;  // 0..1; 0.9 while waiting for activation
  bool isDone = false;
  bool allowSceneActivation = true;
};

class SceneManager {
 public:
  using Builder = std::function<void(Scene&)>;
  static void Register(const std::string& name, Builder builder);
  static bool Has(const std::string& name);
  static std::vector<std::string> Names();
  // Loads at the end of the current frame (at once when called outside a frame).
  static bool LoadScene(const std::string& name);
  // Loads over a few frames; the operation reports progress and completion.
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
  static Scene& GetActiveScene();
};

}  // namespace pf
