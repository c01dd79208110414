// Quillpost user preferences
user_pref("browser.startup.homepage", "about:blank");
user_pref("mail.directory", "C:\\Quillpost\\Users\\demo\\Mail");
user_pref("network.hosts.smtp_server", "old-smtp.example.org");
user_pref("mail.server_type", 1);
