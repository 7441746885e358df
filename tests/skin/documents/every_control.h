#pragma once

namespace orvak::test {

/// A skin with a macro set, a menu and a window holding every kind of control, most parameters away from their
/// defaults, and texts that need quoting and encoding.
inline constexpr const char* kEveryControlSkin = R"skin(
macro "keys"
	elem "north"
		name = "NORTH+REP"
		command = ".north"
		is-disabled = true
		map-to = "W"
	elem
		name = ""

menu "menu"
	elem "file"
		name = "&File"
		command = ""
		category = "File"
		index = 3
		is-checked = true
		can-check = true
		group = "g1"
		is-disabled = true
		saved-params = ""

window "main"
	elem "main"
		type = MAIN
		pos = 10,20
		size = 800x600
		anchor1 = none
		anchor2 = 100,100
		font-family = "Tahoma"
		font-size = 10.5
		font-style = "bold"
		text-color = #102030
		background-color = #ffeedd80
		is-visible = false
		is-disabled = true
		is-transparent = true
		is-default = true
		border = sunken
		focus = true
		drop-zone = true
		right-click = true
		saved-params = "pos"
		on-size = "resize [[*]]"
		title = "Say \"hello\" <b>&amp;</b>"
		titlebar = false
		statusbar = false
		can-close = false
		can-minimize = false
		can-resize = false
		is-pane = true
		is-minimized = true
		is-maximized = true
		can-scroll = both
		icon = 'icon.qxi'
		image = 'back ground.png'
		image-mode = tile
		keep-aspect = true
		transparent-color = #ff00ff
		alpha = 200
		macro = "keys"
		menu = "menu"
		on-close = "quit"
		on-status = "status"
	elem "split"
		type = CHILD
		left = "out"
		right = "map"
		is-vert = true
		splitter = 33.25
		show-splitter = false
		lock = right
	elem "label"
		type = LABEL
		text = "Line one\nLine\ttwo"
		image = 'label.png'
		image-mode = stretch
		keep-aspect = true
		align = top-left
		text-wrap = true
		allow-html = true
		letterbox = false
	elem "button"
		type = BUTTON
		size = 60x20
		text = "Go & see http://example.com/?a=1&b=2"
		image = 'btn.png'
		command = "go \\now"
		is-flat = true
		is-checked = true
		group = "radio"
		button-type = radio
	elem "out"
		type = OUTPUT
		link-color = red
		visited-color = transparent
		style = "body { color: #000; }"
		enable-http-images = true
		max-lines = 0
		image = 'paper.png'
		legacy-size = false
	elem "browser"
		type = BROWSER
		show-history = true
		show-url = true
		auto-format = true
		use-title = true
		on-show = "shown"
		on-hide = "hidden"
	elem "map"
		type = MAP
		text-color = #00ff00
		icon-size = 32
		text-mode = true
		letterbox = false
		zoom-mode = blur
		on-show = "map-on"
		on-hide = "map-off"
		style = ".center { text-align: center; }"
	elem "info"
		type = INFO
		highlight-color = none
		tab-text-color = #123456
		tab-background-color = #abcdef
		tab-font-family = "Courier"
		tab-font-size = 8
		tab-font-style = "italic"
		allow-html = false
		multi-line = false
		on-show = "i1"
		on-hide = "i2"
		on-tab = "i3"
		prefix-color = #010101
		suffix-color = #020202
	elem "input"
		type = INPUT
		command = "!say \""
		multi-line = true
		is-password = true
		no-command = true
		on-focus = "f"
		on-blur = "b"
	elem "tabs"
		type = TAB
		tabs = "out,map"
		current-tab = "map"
		multi-line = false
		on-tab = "t"
	elem "grid"
		type = GRID
		cells = 3x4
		current-cell = 2,1
		show-lines = none
		small-icons = true
		show-names = false
		enable-http-images = true
		link-color = #0000aa
		visited-color = #aa00aa
		line-color = #333333
		highlight-color = yellow
		style = "td { }"
		is-list = true
	elem "bar"
		type = BAR
		bar-color = #808080
		is-slider = true
		width = 0
		dir = ccw
		angle1 = -45
		angle2 = 0.5
		value = 75
		on-change = "changed [[value]]"

)skin";

}  // namespace orvak::test
