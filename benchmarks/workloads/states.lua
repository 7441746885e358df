alarms = 0

local Guard = {state = "idle", patience = 0}
Guard.__index = Guard

function Guard:Think(noise)
  local state = self.state
  if state == "idle" then
    if noise > 6 then self.state = "alert" end
  elseif state == "alert" then
    self.state = noise % 2 ~= 0 and "chase" or "idle"
    self.patience = noise
  elseif state == "chase" then
    self.patience = self.patience - 1
    if self.patience <= 0 then
      self.state = "rest"
      alarms = alarms + 1
    end
  else
    self.state = "idle"
  end
end

local guards = {}
for i = 1, 500 do guards[i] = setmetatable({}, Guard) end
local noise = 0
for tick = 1, 8000 do
  for _, guard in ipairs(guards) do
    noise = (noise * 7 + tick) % 11
    guard:Think(noise)
  end
end
print("= " .. alarms % 100003)
