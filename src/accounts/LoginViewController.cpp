/*
 * Passes the nib name on and reports no saved sign-in.
 */
#include "accounts/LoginViewController.h"

LoginViewController::LoginViewController(std::string nibName) : platform::ViewController(std::move(nibName)) {}

bool LoginViewController::isLoggedIn() const { return false; }
