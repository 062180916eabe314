#pragma once
// The simulated store's confirmation overlay: a dimmed screen with a card naming the product (its
// title from the catalogue, in the player's language) and its price, and a buy and a cancel button. Left without an answer (its scene unloaded), it counts
// as cancelled.
#include <functional>
#include <string>

#include "platform/core/object.h"
#include "platform/store/store.h"

namespace pf {

struct StoreOverlayTexts {
  std::string title = "Confirm purchase";
  std::string buy = "Buy";
  std::string cancel = "Cancel";
  std::string note = "Simulated store: no real money is charged.";
  std::string language = "English";  // the product's title is shown in it
};

class StoreOverlay : public Component {
 public:
  static inline const char* const OBJECT_NAME = "StoreOverlay";
  // Shows the overlay over the active scene; answer(true) for buy, false for cancel, once.
  static StoreOverlay* Show(const StoreProduct& product, const StoreOverlayTexts& texts,
                            std::function<void(bool buy)> answer);
  // Installs the overlay as the store's way of asking the player; texts() is read at each purchase.
  static void Attach(SimulatedStore& store, std::function<StoreOverlayTexts()> texts = {});

  void Answer(bool buy);
  void OnDestroy() override;

 private:
  std::function<void(bool)> answer_;
};

}  // namespace pf
