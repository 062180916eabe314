/*
 * Shows and hides a panel by switching its object's active state.
 */
#include "ui/screens/panel.h"

void Panel::OnHide() { gameObject()->SetActive(false); }

void Panel::OnResume() { gameObject()->SetActive(true); }
